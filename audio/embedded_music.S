/* The intro's tune, data/music.xm, as tools/music writes it. */
    .section .rodata
    .global retrace_embedded_music_bytes
    .global retrace_embedded_music_end
    .balign 16
retrace_embedded_music_bytes:
    .incbin RETRACE_MUSIC_MODULE
retrace_embedded_music_end:
    .section .note.GNU-stack,"",@progbits
