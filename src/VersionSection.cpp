// Puts the version record, made at build time from resources/version.txt.in,
// into the executable's own section. The section is allocated so that
// stripping the executable keeps it; the program reads it from the file.
#ifndef ZUNPAKO_VERSION_RECORD
#error "ZUNPAKO_VERSION_RECORD must name the built version record"
#endif

__asm__(".pushsection .zunpako_version, \"a\", @progbits\n"
        ".balign 4\n"
        ".incbin \"" ZUNPAKO_VERSION_RECORD "\"\n"
        ".popsection\n");
