; A CPU-bound ROM for timing the run loop: increments every byte of work RAM in
; turn, for ever (loads, stores, arithmetic and branches, no I/O). The desktop
; pacing benchmark runs the same loop.
                org $0100
                nop
                jp start

                org $0134
                db "CPU BOUND"

                org $0150
start:          ld hl,$C000
.next:          ld a,(hl)
                inc a
                ld (hl+),a
                ld a,h
                cp $E0
                jr nz,.next
                jr start
