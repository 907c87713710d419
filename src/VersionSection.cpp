// Puts the version record, made at build time from resources/version.txt.in,
// into the executable's own section. The section is allocated, so it is
// loaded with the program (the version dialog reads it from memory, between
// the two labels below) and stripping the executable keeps it (tools read it
// from the file).
#ifndef ZUNPAKO_VERSION_RECORD
#error "ZUNPAKO_VERSION_RECORD must name the built version record"
#endif

__asm__(".pushsection .zunpako_version, \"a\", @progbits\n"
        ".balign 4\n"
        ".globl zunpako_version_record_begin\n"
        "zunpako_version_record_begin:\n"
        ".incbin \"" ZUNPAKO_VERSION_RECORD "\"\n"
        ".globl zunpako_version_record_end\n"
        "zunpako_version_record_end:\n"
        ".popsection\n");
