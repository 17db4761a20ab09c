; CALLLOG.COM: calls the test build's stand-in sound driver (dos/call_log_driver.asm)
; with calls whose log is known, then writes the driver's place to DRIVER.BIN in the
; current folder, where the test reads it back:
;   1  AX 0000h BX 0701h CX 0220h DX 3E80h, ES A000h         logged as itself
;   2  the same with the direction flag set                  a new entry
;   3  the same with the flag clear and ES = DS               a new entry
;   4  the same with ES A000h and 1234h in the driver's word  a new entry
;   5  AX 0004h, 70,000 times                                 entries of 65,535 and 4,465
;   6  AX 1000h + n, n = 0, 1, ..., two more than the entries left   the last two lost
;   7  the last call of 6 that was logged, again               lost, not added to it
; Every call must come back with the registers and flags it went in with; a call that
; does not ends the program with return code 2 and no file.
;
;   nasm -f bin -I dos/ -D DRIVER_FILE="call_log_driver.bin" -o CALLLOG.COM call_log_check.asm

        bits 16
        cpu 386
        org 0x100
        %include "exe_layout.inc"

        %define DRIVER_ENTRY 0x000F
        %define DRIVER_WORD 0x000C
        %define DRIVER_LOG 0x0008           ; the offset of the log header
        %define FRAMEBUFFER_SEGMENT 0xA000
        %define PLACE_BYTES (DRIVER_PARAGRAPHS * 16)
        %define LONG_RUN 70000
        %define ESP_SLOT 2 + 2 + 12         ; ES, DS, then EDI, ESI, EBP

start:
        mov ax, cs
        add ax, (driver - $$ + 0x100) / 16  ; the stand-in lies at a paragraph
        mov [driver_entry + 2], ax
        mov fs, ax                          ; the driver's bytes, for the checks below

        mov ax, FRAMEBUFFER_SEGMENT
        mov es, ax
        call first_call                     ; 1
        std
        call first_call                     ; 2
        cld
        push ds
        pop es
        call first_call                     ; 3
        mov ax, FRAMEBUFFER_SEGMENT
        mov es, ax
        mov word [fs:DRIVER_WORD], 0x1234
        call first_call                     ; 4

        mov ebp, LONG_RUN                   ; 5
.long_run:
        mov ax, 4
        xor bx, bx
        xor cx, cx
        xor dx, dx
        call checked_call
        dec ebp
        jnz .long_run

        mov si, [fs:DRIVER_LOG]             ; 6: the entries left, plus two
        mov bp, [fs:si + 2]
        sub bp, [fs:si]
        add bp, 2
        mov di, 0x1000
.distinct:
        mov ax, di
        xor bx, bx
        xor cx, cx
        xor dx, dx
        call checked_call
        inc di
        dec bp
        jnz .distinct

        lea ax, [di - 3]                    ; 7
        xor bx, bx
        xor cx, cx
        xor dx, dx
        call checked_call

        mov ah, 0x3C
        xor cx, cx
        mov dx, file_name
        int 0x21
        jc .failed
        mov bx, ax
        mov ah, 0x40
        mov cx, PLACE_BYTES
        mov dx, driver
        int 0x21
        jc .failed
        mov ah, 0x3E
        int 0x21
        jc .failed
        mov ax, 0x4C00
        int 0x21
.failed:
        mov ax, 0x4C01
        int 0x21

first_call:
        xor ax, ax
        mov bx, 0x0701
        mov cx, 0x0220
        mov dx, 0x3E80
        ; falls through

; The far call, with every register and the flags compared before and after it.
checked_call:
        pushf
        pushad
        push ds
        push es
        mov [before_sp], sp
        call far [driver_entry]
        pushf
        pushad
        push ds
        push es
        mov si, sp                          ; after
        mov di, [before_sp]                 ; before
        ; SP differs by the frame in between: the one slot not compared.
        mov eax, [di + ESP_SLOT]
        mov [si + ESP_SLOT], eax
        mov cx, (2 + 2 + 32 + 2) / 2        ; ES, DS, the eight registers, FLAGS
        push ss
        pop es
        cld
        repe cmpsw
        jne .changed
        add sp, 2 + 2 + 32 + 2
        pop es
        pop ds
        popad
        popf
        ret
.changed:
        mov ax, 0x4C02
        int 0x21

file_name:
        db "DRIVER.BIN", 0
driver_entry:
        dw DRIVER_ENTRY, 0
before_sp:
        dw 0

        align 16, db 0
driver:
        incbin DRIVER_FILE
