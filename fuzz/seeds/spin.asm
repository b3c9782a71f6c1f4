; The smallest program that runs for ever: a jump to itself.
                org $0100
spin:           jr spin
