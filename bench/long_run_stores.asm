; For the long runs: stores to every address from $8000 up to $FFFF and on round
; to the ROM area (where they are dropped), with a different pattern each round,
; so video RAM, the I/O registers (LCDC, STAT, DIV, TAC, LY, BGP...), high RAM and
; IE all take every value; then a burst of pushes and pops with the stack pointer
; at a different place each round. It runs for ever and never stops itself.

ROM_END_HIGH    equ $80             ; the high byte of the first address past the ROM area

                org $0100
                nop
                jp start

                org $0134
                db "STORES"

                org $0150
start:          ld b,0              ; the round
round:          ld hl,$8000
.store:         ld a,l
                xor b
                ld (hl+),a
                ld a,h
                or l
                jr nz,.store        ; until HL wraps round to $0000
.dropped:       ld a,b              ; stores into the ROM area, which it refuses
                ld (hl+),a
                ld a,h
                cp ROM_END_HIGH
                jr c,.dropped
                ld h,b              ; the stack anywhere, $xx00 for round xx
                ld l,0
                ld sp,hl
                push af
                push bc
                push de
                push hl
                pop hl
                pop de
                pop bc
                pop af
                inc b
                jr round
