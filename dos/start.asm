; The program's first instructions. DOS has loaded RETRACE.EXE, set CS:IP and SS:SP
; from its MZ header and left DS = ES = the PSP. The processor check runs first and
; uses 8086 instructions only, so that an older processor gets one line and a clean
; exit instead of an invalid opcode; everything after it may use the 386's registers.

        bits 16
        %include "exe_layout.inc"

        extern dos_main
        extern __bss_start, __bss_end, __init_array_start, __init_array_end

        section .start progbits alloc exec
        global dos_start

        cpu 8086
dos_start:
        mov bx, es                  ; the PSP, kept for dos_main
        mov ax, cs
        mov ds, ax                  ; the message below lies in this segment

        ; FLAGS bits 12 to 15 tell the processors apart: an 8086 or 80186 holds them
        ; at 1, an 80286 in real mode at 0, a 386 or later lets them change.
        pushf
        pop cx                      ; the flags as found
        mov ax, cx
        and ax, 0x0FFF
        push ax
        popf
        pushf
        pop ax
        and ax, 0xF000
        cmp ax, 0xF000
        je .too_old
        mov ax, cx
        or ax, 0xF000
        push ax
        popf
        pushf
        pop ax
        push cx
        popf
        test ax, 0xF000
        jnz .processor_ok
.too_old:
        push cx
        popf
        mov dx, needs_386
        mov ah, 0x09
        int 0x21
        mov ax, 0x4C01
        int 0x21

        cpu 386
.processor_ok:
        ; One segment for code, data and stack: the compiled code takes a pointer to
        ; a local through DS, so SS must equal DS, and its string and block moves
        ; take ES = DS. The upper half of ESP must be 0, as every stack access is a
        ; 32-bit address.
        mov ax, cs
        cli
        mov ss, ax
        mov esp, STACK_TOP
        sti
        mov ds, ax
        mov es, ax
        cld

        mov di, __bss_start
        mov cx, __bss_end
        sub cx, di
        xor al, al
        rep stosb

        mov si, __init_array_start
.next_constructor:
        cmp si, __init_array_end
        jae .constructors_done
        call dword [si]             ; 32-bit pointers, 32-bit return address
        add si, 4
        jmp .next_constructor
.constructors_done:

        movzx eax, bx               ; PSP
        mov dx, cs
        movzx edx, dx               ; program segment
        lea cx, [bx + LOAD_PARAGRAPH + DRIVER_PARAGRAPHS]
        movzx ecx, cx               ; image segment
        push ecx
        push edx
        push eax
        call dword dos_main         ; cdecl: dos_main(psp, program, image)

        ; dos_main ends the program through DOS; should it come back all the same,
        ; end with return code 0 as the intro would.
        mov ax, 0x4C00
        int 0x21

needs_386:
        db "RETRACE needs a 386 or later processor.", 13, 10, "$"
