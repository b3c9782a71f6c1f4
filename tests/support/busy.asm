; Stores everywhere, keeps the timer, DIV and LY busy, and changes the picture: a
; program whose runs cut into pieces must end where one whole run ends. The session's
; tests assemble it at $0100, the Python module's tests after a cartridge header.
            ld sp,$DFF0
            ld a,$07
            ldh ($07),a
            ld hl,$8000
loop:       ldh a,($04)
            ld (hl+),a
            ldh a,($44)
            xor l
            ld ($C000),a
            push af
            pop bc
            ld a,h
            cp $98
            jr nz,loop
            ld hl,$8000
            ldh ($04),a
            jr loop
