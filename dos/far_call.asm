; The far call into the sound driver, as its calling convention asks: AX, BX, CX and
; DX from the caller's Registers, DS the program's segment, ES the framebuffer segment
; A000h, the direction flag clear. The driver returns with RETF, with SS, SP and DS
; as they were; anything else it may change, ES included, so ES is loaded again.
;
;   void dos_far_call(FarPtr entry, const Registers* registers)    (cdecl)

        bits 16
        cpu 386

        %define FRAMEBUFFER_SEGMENT 0xA000

        section .text
        global dos_far_call

dos_far_call:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        mov si, [ebp + 12]          ; registers: ax, bx, cx, dx words
        mov ax, FRAMEBUFFER_SEGMENT
        mov es, ax
        mov ax, [si]
        mov bx, [si + 2]
        mov cx, [si + 4]
        mov dx, [si + 6]
        cld
        call far [ebp + 8]          ; entry: offset word, then segment word
        push ds
        pop es
        pop edi
        pop esi
        pop ebx
        pop ebp
        o32 ret
