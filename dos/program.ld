/* The program part of RETRACE.EXE: one flat 16-bit segment from offset 0, the start-up
   stub first. The output is the raw bytes DOS loads; .bss follows them in memory and
   is zeroed by the stub. Code, data, bss and the stack must share the 64 KiB segment. */

OUTPUT_FORMAT(binary)
ENTRY(dos_start)

/* The least stack the intro and the sound driver are left with, below offset FFFCh. */
MINIMUM_STACK = 4096;
STACK_TOP = 0xFFFC;

SECTIONS
{
    . = 0;
    .text : {
        KEEP(*(.start))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
        . = ALIGN(16);
    }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.debug*) *(.fini_array*) *(.ctors) *(.dtors)
    }
}

ASSERT(__bss_end + MINIMUM_STACK <= STACK_TOP,
       "code, data, bss and the stack do not fit the program's 64 KiB segment")
