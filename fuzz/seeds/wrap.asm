; Code copied to the top of memory and run across the wrap from $FFFF to $0000:
; the JP at $FFFF takes its address from $0000 and $0001.
                org $0000
                dw $0150
                org $0100
                ld hl,$FFFD
                xor a               ; nop
                ld (hl+),a
                ld (hl+),a
                ld a,$C3            ; jp
                ld (hl),a
                jp $FFFD
                org $0150
                jp $0100
