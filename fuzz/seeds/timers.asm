; The registers the run loop serves: DIV restarted, every TAC value, the LCD
; switched on and off, LYC moved, IME set so that the V-blank and timer requests rise.
                org $0100
                ei
                ld b,0
loop:           ld a,b
                ldh ($07),a         ; TAC
                ldh ($04),a         ; DIV restarts
                ldh ($45),a         ; LYC
                xor $80
                ldh ($40),a         ; LCDC
                ldh a,($44)         ; LY
                ldh a,($0F)         ; IF
                ldh a,($05)         ; TIMA
                inc b
                jr loop
