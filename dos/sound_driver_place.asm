; The sound driver's place in RETRACE.EXE (exe_layout.inc): what must lie there for the
; intro to call the driver, its signature and its entry. The driver itself, the Sound
; Blaster's programming, the mixer and the ring it fills, is part of the program
; (sound_driver.cpp); the entry goes on to it with a far jump through the last four
; bytes of the place, which the program writes at start-up, before the intro runs. The
; test build (CALL_LOG defined) first logs every call (call_log.inc).
;
;   0000h  "SNDDRIVE"      the signature the far call looks for
;   0008h  dw log          the offset of the log; 0 without one
;   000Ah  dw 0
;   000Ch  dw              the intro's word: the driver's data, 0Bh paragraphs up
;   000Eh  db 0
;   000Fh  the entry
;   101Ch  dd              the far address of the driver's entry in the program
;
;   nasm -f bin -I dos/ [-D CALL_LOG] -o sound_driver_place.bin dos/sound_driver_place.asm

        bits 16
        cpu 386
        %include "exe_layout.inc"
        %include "call_log.inc"

        %define PLACE_BYTES (DRIVER_PARAGRAPHS * 16)
        %define ENTRY_OFFSET 0x000F
        %define PROGRAM_ENTRY (PLACE_BYTES - 4)

        db "SNDDRIVE"
%ifdef CALL_LOG
        dw log
%else
        dw 0
%endif
        dw 0
        dw 0                                ; INTRO_WORD
        times ENTRY_OFFSET - ($ - $$) db 0  ; fails to assemble past the entry
entry:
%ifdef CALL_LOG
        log_call
%endif
        jmp far [cs:PROGRAM_ENTRY]

%ifdef CALL_LOG
        call_log_data PROGRAM_ENTRY
%else
        times PROGRAM_ENTRY - ($ - $$) db 0
%endif
program_entry:
        dd 0
