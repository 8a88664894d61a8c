// A run-time library for the loader's tests: one plain C export.
extern "C" int SampleAnswer() { return 42; }
