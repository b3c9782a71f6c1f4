; An undefined opcode right at the entry point.
                org $0100
                db $D3
