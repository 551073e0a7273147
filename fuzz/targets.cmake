# The fuzz targets that ctest runs (each is fuzz/<name>.cpp).
set(VELKO_FUZZ_TARGETS fuzz_parser fuzz_match fuzz_store fuzz_strip fuzz_inifile fuzz_scanline fuzz_alias)
