; A stand-in sound driver that makes no sound and only logs each far call to its entry
; (call_log.inc), so that the log itself can be checked on its own (CALLLOG.COM). It
; fills the driver's place exactly (exe_layout.inc) and returns every register and flag
; as it found them, as a driver that does nothing would.
;
;   0000h  "SNDDRIVE"      the signature the far call looks for
;   0008h  dw log          the offset of the log
;   000Ah  dw 0
;   000Ch  dw              the intro's word, which the driver reads; left to the intro
;   000Eh  db 0
;   000Fh  the entry
;   log:   the log (call_log.inc)
;
;   nasm -f bin -I dos/ -o call_log_driver.bin dos/call_log_driver.asm

        bits 16
        cpu 386
        %include "exe_layout.inc"
        %include "call_log.inc"

        %define PLACE_BYTES (DRIVER_PARAGRAPHS * 16)
        %define ENTRY_OFFSET 0x000F

        db "SNDDRIVE"
        dw log
        dw 0
        dw 0                                ; INTRO_WORD
        times ENTRY_OFFSET - ($ - $$) db 0  ; fails to assemble past the entry
entry:
        log_call
        retf

        call_log_data PLACE_BYTES
