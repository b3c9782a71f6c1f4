; A header whose every field is out of range: a title with a line feed, 8-bit bytes
; and no terminating zero, an unknown cartridge type, an odd ROM size.
                org $0100
                nop
                jp $0150
                org $0134
                db "LINE", $0A, "FEED", $E9, $FF, $7F, "XXXXX"
                db $C0              ; colour only
                db $FF, $FF
                db $03              ; Super functions
                db $FE              ; cartridge type
                db $54              ; ROM size
                db $FF              ; RAM size
                db $07
                db $33
                db $FF
                db $00              ; a wrong checksum
                org $0150
spin:           jr spin
