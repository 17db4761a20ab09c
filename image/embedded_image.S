/* The stored intro image, packed from data/ when the project is built, and the charset
   of the data/ folder it was packed from, which turns its glyph indices back into text. */
    .section .rodata
    .global retrace_embedded_image_bytes
    .global retrace_embedded_image_end
    .global retrace_embedded_charset_bytes
    .global retrace_embedded_charset_end
    .balign 16
retrace_embedded_image_bytes:
    .incbin RETRACE_STORED_IMAGE
retrace_embedded_image_end:
retrace_embedded_charset_bytes:
    .incbin RETRACE_STORED_CHARSET
retrace_embedded_charset_end:
    .section .note.GNU-stack,"",@progbits
