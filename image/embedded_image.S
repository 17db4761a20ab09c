/* The stored intro image, packed from data/ when the project is built. */
    .section .rodata
    .global retrace_embedded_image_bytes
    .global retrace_embedded_image_end
    .balign 16
retrace_embedded_image_bytes:
    .incbin RETRACE_STORED_IMAGE
retrace_embedded_image_end:
    .section .note.GNU-stack,"",@progbits
