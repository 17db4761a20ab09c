; Interrupt entries: the far addresses that the intro's vectors point at. Each entry
; takes the interrupt on whatever stack was in use (the intro's own, or the BIOS's or
; DOS's during one of their services), moves to a stack of its own in the program's
; segment, saves every register the compiled handler may change (the 32-bit halves
; and FS, GS included), gives it DS = ES = SS = the program's segment and the
; direction flag clear, calls dos_dispatch_interrupt with the entry's number, and
; returns with IRET. Interrupts stay disabled throughout, as the INT left them, so
; the one saved stack pointer is never needed twice at once.

        bits 16
        cpu 386

        %define ENTRIES 4           ; kInterruptEntries in real_pc.cpp
        %define STACK_BYTES 1024

        extern dos_dispatch_interrupt

        section .text
        global dos_interrupt_entries

%macro interrupt_entry 1
entry_%1:
        push ds
        push cs
        pop ds
        mov [interrupted_ss], ss
        mov [interrupted_esp], esp
        push cs
        pop ss
        mov esp, interrupt_stack_top
        pushad
        push es
        push fs
        push gs
        push cs
        pop es
        cld
        push dword %1
        call dword dos_dispatch_interrupt
        add esp, 4
        pop gs
        pop fs
        pop es
        popad
        mov ss, [interrupted_ss]
        mov esp, [interrupted_esp]
        pop ds
        iret
%endmacro

%assign n 0
%rep ENTRIES
        interrupt_entry n
%assign n n + 1
%endrep

        section .rodata
        align 2
; The offset of each entry in the program's segment, in order.
dos_interrupt_entries:
%assign n 0
%rep ENTRIES
        dw entry_ %+ n
%assign n n + 1
%endrep

        section .bss
        alignb 4
interrupted_esp:
        resd 1
interrupted_ss:
        resw 1
        alignb 4
interrupt_stack:
        resb STACK_BYTES
interrupt_stack_top:
