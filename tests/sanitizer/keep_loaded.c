/* Preloaded by `make sanitize`: dlclose keeps every library mapped, so that LeakSanitizer, which
   reports at exit, can still name the frames of the GL driver the window system unloaded; only
   then can tests/sanitizer/lsan.supp match them. Built without instrumentation, as a preload must be. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
