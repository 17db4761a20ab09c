; The sound driver's entry in the program, reached by the far jump of its place
; (sound_driver_place.asm) with the caller's far return address on the caller's stack.
; The caller lends the driver little of its stack, so the entry moves at once to a stack
; of its own in the program's segment, saves every register, gives the compiled driver
; DS = ES = SS = the program's segment, the caller's interrupt flag and the direction
; flag clear, and calls dos_sound_driver_call with the caller's AX to DX. It comes back
; with every register, SS:SP, DS, ES and the flags as they were at the call, and
; returns to the caller with RETF. Of the caller's stack it uses 4 bytes beyond the
; return address, and only for a moment.
;
;   void dos_sound_driver_call(retrace::Registers* registers)    (cdecl)

        bits 16
        cpu 386

        %define STACK_BYTES 2048

        extern dos_sound_driver_call

        section .text
        global dos_sound_driver_entry

dos_sound_driver_entry:
        pushf
        push ds
        push cs
        pop ds
        pop word [caller_ds]
        pop word [caller_flags]
        cli
        mov [caller_ss], ss
        mov [caller_esp], esp
        push cs
        pop ss
        mov esp, driver_stack_top
        push word [caller_flags]
        popf                                ; the caller's interrupt flag
        cld
        pushad
        push es
        push fs
        push gs
        push dx                             ; retrace::Registers: ax, bx, cx, dx
        push cx
        push bx
        push ax
        push cs
        pop es
        movzx eax, sp
        push eax
        call dword dos_sound_driver_call
        add esp, 4 + 8
        pop gs
        pop fs
        pop es
        popad
        cli
        mov ss, [cs:caller_ss]
        mov esp, [cs:caller_esp]
        push word [cs:caller_flags]
        mov ds, [cs:caller_ds]
        popf
        retf

        section .bss
        alignb 4
caller_esp:
        resd 1
caller_ss:
        resw 1
caller_ds:
        resw 1
caller_flags:
        resw 1
        alignb 4
driver_stack:
        resb STACK_BYTES
driver_stack_top:
