// A subsystem folder without sources yet still builds a library.
