; The instructions the CPU remarks on in the console, then an 0xCB instruction,
; which stops the machine.
                org $0100
                daa
                halt
                stop
                di
                ei
                db $CB, $37
