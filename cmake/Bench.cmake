# One Google Benchmark executable over every file in bench/; run it with scripts/bench.sh.
find_package (benchmark REQUIRED)

file (GLOB TONEFOLD_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
if (TONEFOLD_BENCH_SOURCES)
    # Benchmarks that put windows on a virtual display prepare it as the tests do.
    # The live output's benchmark publishes to a PipeWire daemon of its own, read by a receiver.
    add_executable (tonefold_bench ${TONEFOLD_BENCH_SOURCES} "${CMAKE_SOURCE_DIR}/tests/support/VirtualDisplay.cpp"
                    "${CMAKE_SOURCE_DIR}/tests/support/PrivatePipeWire.cpp" "${CMAKE_SOURCE_DIR}/tests/support/PipeWireConsumer.cpp")
    tonefold_link_shared_code (tonefold_bench)
    target_include_directories (tonefold_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_link_libraries (tonefold_bench PRIVATE benchmark::benchmark benchmark::benchmark_main)
endif()
