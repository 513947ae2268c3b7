#include "instruments/SfzParser.h"

#include <benchmark/benchmark.h>

#include <string>

// An instrument of about the given size in megabytes whose regions use long $names: one long
// variable, and on every line names that share most of it without matching it, so each $ looks
// at a long run of name characters. Reading must grow with the file's size, not its square.
static std::string longNamesInstrument (size_t megabytes)
{
    const std::string longName (16384, 'n');
    std::string text = "#define $" + longName + " long\n#define $n short\n";

    while (text.size() < megabytes * 1024 * 1024)
        text += "<region> sample=$" + longName.substr (1) + "x.wav key=60 volume=-3\n";

    return text;
}

static void sfzParserLongDefineNames (benchmark::State& state)
{
    const auto text = longNamesInstrument ((size_t) state.range (0));
    const juce::File where ("/nonexistent-tonefold-bench/instrument.sfz");

    for (auto _ : state)
    {
        auto result = SfzParser::parseData (text.data(), text.size(), where);

        if (! result.succeeded())
        {
            state.SkipWithError (result.error.toRawUTF8());
            return;
        }

        benchmark::DoNotOptimize (result.regions.data());
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}

BENCHMARK (sfzParserLongDefineNames)->Arg (1)->Arg (5)->Unit (benchmark::kMillisecond);
