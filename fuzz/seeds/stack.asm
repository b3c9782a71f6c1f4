; The stack pointer walks through the whole address space, wrapping at both ends,
; while calls, returns and restarts push and pop around it.
                org $0100
                ld sp,$0002
again:          push af
                push bc
                call sub
                rst $38
                pop hl
                add sp,-7
                ld hl,sp+$7F
                ld sp,hl
                jr again
sub:            pop de
                push de
                ret
                org $0038
                ret
