/* RETRACE.EXE, built by this build, inside the host program. */
    .section .rodata
    .global retrace_dos_program_bytes
    .global retrace_dos_program_end
    .balign 16
retrace_dos_program_bytes:
    .incbin RETRACE_DOS_PROGRAM
retrace_dos_program_end:
    .section .note.GNU-stack,"",@progbits
