; RETRACE.EXE as a whole: the MZ header, then the load module DOS copies into memory
; (exe_layout.inc): the sound driver's place, the intro image, the song and the
; program. The driver's place is empty unless DRIVER_FILE names the bytes to fill it
; with, and the song is left out without SONG_FILE. The header needs no relocations:
; the start-up stub finds every segment from CS and the PSP.
;
;   nasm -f bin -I dos/ -D IMAGE_FILE="intro.img" -D PROGRAM_FILE="program.bin"
;        [-D DRIVER_FILE="sound_driver_place.bin"] [-D SONG_FILE="song.bin"]

        bits 16
        %include "exe_layout.inc"

        %define HEADER_PARAGRAPHS 2
        %define PAGE_BYTES 512

header:
        db "MZ"
        dw file_bytes % PAGE_BYTES          ; bytes in the last page
        dw (file_bytes + PAGE_BYTES - 1) / PAGE_BYTES
        dw 0                                ; relocations
        dw HEADER_PARAGRAPHS
        ; Memory beyond the load module: the rest of the program's 64 KiB segment,
        ; which holds its bss and stack.
        dw 0x1000 - program_paragraphs      ; minimum
        dw 0x1000 - program_paragraphs      ; maximum
        dw program_paragraph                ; SS, from the load segment
        dw STACK_TOP                        ; SP
        dw 0                                ; checksum, unused
        dw 0                                ; IP: the start-up stub is first
        dw program_paragraph                ; CS, from the load segment
        dw relocations - header
        dw 0                                ; overlay number
relocations:
        times HEADER_PARAGRAPHS * 16 - ($ - header) db 0

load_module:
%ifdef DRIVER_FILE
        incbin DRIVER_FILE
        ; Exactly the driver's place, as for the image below.
        times ($ - load_module) - DRIVER_PARAGRAPHS * 16 db 0
%endif
        times DRIVER_PARAGRAPHS * 16 - ($ - load_module) db 0
image:
        incbin IMAGE_FILE
        ; The image must be exactly IMAGE_BYTES long: each line fails to assemble
        ; (a negative count) when it is the wrong way round.
        times ($ - image) - IMAGE_BYTES db 0
        times IMAGE_BYTES - ($ - image) db 0
song:
%ifdef SONG_FILE
        incbin SONG_FILE
        times (16 - ($ - song) % 16) % 16 db 0
%endif
program:
        incbin PROGRAM_FILE
program_end:
        times (16 - ($ - program) % 16) % 16 db 0

file_bytes equ $ - header
program_paragraphs equ ($ - program) / 16
program_paragraph equ SONG_PARAGRAPH + (program - song) / 16
