// The address sanitizer's defaults for every fuzz target. libFuzzer runs
// every input in one process: a use after free is met within the input that
// freed the block, long before 8 MB more has been freed, while the default
// quarantine of 256 MB fills over the first inputs and reads, over a run, as
// memory that grows. ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=8";
}
