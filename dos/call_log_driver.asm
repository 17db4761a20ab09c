; A stand-in sound driver for the test build: it makes no sound and only logs each far
; call to its entry, so that a run with sound chosen goes through the driver path and
; its calls can be compared with the emulated PC's. It fills the driver's place exactly
; (exe_layout.inc) and returns every register and flag as it found them, as a driver
; that does nothing would.
;
;   0000h  "SNDDRIVE"      the signature the test build's far call looks for
;   0008h  dw log          the offset of the log below
;   000Ah  dw 0
;   000Ch  dw              the intro's word, which the driver reads; left to the intro
;   000Eh  db 0
;   000Fh  the entry
;   log:   dw entries used, dw capacity, dd calls lost, then the entries
;
; An entry is a call as the caller made it and how many times in a row it was made:
;   dw AX, BX, CX, DX, DS, ES, FLAGS (the direction flag alone), the word at 000Ch,
;   dw count (1 to FFFFh; a longer run goes on in the next entry)
; A call that finds the log full is not logged but counted as lost, and so is every
; call after it, so that what the log holds is always the start of the run, in order.
;
;   nasm -f bin -I dos/ -o call_log_driver.bin dos/call_log_driver.asm

        bits 16
        cpu 386
        %include "exe_layout.inc"

        %define PLACE_BYTES (DRIVER_PARAGRAPHS * 16)
        %define INTRO_WORD 0x000C
        %define ENTRY_OFFSET 0x000F
        %define DIRECTION_FLAG 0x0400
        %define CALL_WORDS 8                ; an entry before its count
        %define FLAGS_WORD 6
        %define ENTRY_BYTES ((CALL_WORDS + 1) * 2)

        db "SNDDRIVE"
        dw log
        dw 0
        dw 0                                ; INTRO_WORD
        times ENTRY_OFFSET - ($ - $$) db 0  ; fails to assemble past the entry
entry:
        pushf                               ; the caller's, restored at the end
        push ds
        push es
        push si
        push di
        push cx
        ; The call, laid on the stack in the order of an entry.
        push word [cs:INTRO_WORD]
        pushf
        push es
        push ds
        push dx
        push cx
        push bx
        push ax
        mov si, sp
        and word [ss:si + FLAGS_WORD * 2], DIRECTION_FLAG
        push ss
        pop ds                              ; DS:SI the call
        push cs
        pop es
        cld
        cmp dword [cs:calls_lost], 0
        jne .lost
        mov di, [cs:entries_used]
        test di, di
        jz .new_entry
        imul di, di, ENTRY_BYTES
        add di, entries - ENTRY_BYTES       ; the last entry
        cmp word [es:di + CALL_WORDS * 2], 0xFFFF
        je .new_entry
        push si
        push di
        mov cx, CALL_WORDS
        repe cmpsw
        pop di
        pop si
        jne .new_entry
        inc word [es:di + CALL_WORDS * 2]
        jmp .done
.new_entry:
        mov di, [cs:entries_used]
        cmp di, CAPACITY
        jae .lost
        inc word [cs:entries_used]
        imul di, di, ENTRY_BYTES
        add di, entries
        mov cx, CALL_WORDS
        rep movsw
        mov word [es:di], 1
        jmp .done
.lost:
        add dword [cs:calls_lost], 1
.done:
        add sp, CALL_WORDS * 2
        pop cx
        pop di
        pop si
        pop es
        pop ds
        popf
        retf

        align 2, db 0
log:
entries_used:
        dw 0
capacity:
        dw CAPACITY
calls_lost:
        dd 0
entries:
CAPACITY equ (PLACE_BYTES - (entries - $$)) / ENTRY_BYTES
        times PLACE_BYTES - ($ - $$) db 0
