; Stores to every address, the ROM and the unusable area included, through each
; kind of store; LCDC, STAT and LYC take whatever the counter holds on the way.
                org $0100
                ld sp,$FFFE
                ld hl,$8000
                xor a
fill:           ld (hl+),a
                ld (hl-),a
                ld (hl),a
                inc hl
                ld b,h
                ld c,l
                ld (bc),a
                ld d,h
                ld e,l
                ld (de),a
                ld ($FF41),a
                ldh ($45),a
                ld (c),a
                inc a
                jr fill
