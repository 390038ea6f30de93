// The app library's one exported entry point; the host loads data/app.so and calls it.
extern "C" __attribute__((visibility("default"))) int borvik_app_main(void*, int, const char* const*) {
    return 0;
}
