# One Google Benchmark executable over every file in bench/; run it with scripts/bench.sh.
find_package (benchmark REQUIRED)

file (GLOB TONEFOLD_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
if (TONEFOLD_BENCH_SOURCES)
    add_executable (tonefold_bench ${TONEFOLD_BENCH_SOURCES})
    tonefold_link_shared_code (tonefold_bench)
    target_link_libraries (tonefold_bench PRIVATE benchmark::benchmark benchmark::benchmark_main)
endif()
