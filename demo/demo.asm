; Marlin demo: the name in large letters over drifting diagonal stripes, the
; letters glowing through a palette cycle.
;
; It uses only what the emulator shows: background tiles, BGP, LY and DIV. No
; interrupts (nothing dispatches them), no 0xCB instructions, no DAA, HALT or STOP.
;
; How this display draws the background: 20 x 18 tiles with no scrolling; tile
; data at $8000 when LCDC bit 2 is set (else $9000), the map at $9C00 when LCDC
; bit 1 or 0 is set (else $9800), and map rows 20 bytes apart.

rDIV            equ $FF04
rLCDC           equ $FF40
rLY             equ $FF44
rBGP            equ $FF47

LCD_ON_TILES_8000_MAP_9800 equ %1000_0100
TILE_DATA       equ $8000
TILE_MAP        equ $9800
MAP_WIDTH       equ 20
MAP_HEIGHT      equ 18

; The letters are drawn with dots of 4 x 4 pixels, two by two per tile: tile t
; inks the quadrants its bits name (8 top left, 4 top right, 2 bottom left,
; 1 bottom right) and shows the stripes in the others.
LOGO_WIDTH      equ 36              ; dots
LOGO_HEIGHT     equ 6
LOGO_ROW        equ 7               ; tile row and column of its top left corner
LOGO_COLUMN     equ 1

STRIPE          equ %1100_0000      ; one pixel row of the stripes: two pixels in eight
STEP_DIV_WRAPS  equ 12              ; DIV wraps every 4096 cycles; a picture is drawn every 65536

; Variables in high RAM
phase           equ $FF80           ; how far the stripes have drifted
frame           equ $FF81           ; animation steps so far
stripe          equ $FF82           ; build_tiles: the stripe byte of the row at hand
row             equ $FF83           ; build_tiles: the pixel row at hand

; ---- a signature where the restart vectors would be (nothing calls them) ------------

                org $0000
                db "Marlin demo ROM: background tiles, BGP, LY and DIV, nothing else. "
                db "Written for the Marlin emulator.", 0

; ---- cartridge header ------------------------------------------------------------

                org $0100
                nop
                jp start

                org $0134
                db "MARLIN DEMO"    ; title, zero-padded to $0143
                org $0143
                db $00              ; monochrome
                db $00, $00         ; licensee
                db $00              ; no Super Game Boy functions
                db $00              ; cartridge type: ROM only
                db $00              ; ROM size: 32 KiB
                db $00              ; RAM size: none
                db $01              ; destination: non-Japanese
                db $00              ; old licensee code
                db $00              ; mask ROM version
                db $00              ; header checksum, filled in by the ROM builder
                dw $0000            ; global checksum, likewise

; ---- main loop ---------------------------------------------------------------------

start:          di
                ld sp,$E000
                ld a,LCD_ON_TILES_8000_MAP_9800
                ldh (rLCDC),a
                call clear_map
                call draw_logo
                xor a
                ldh (phase),a
                ldh (frame),a

.step:          call wait_vblank
                call build_tiles
                call set_palette
                ldh a,(phase)
                inc a
                ldh (phase),a
                ldh a,(frame)
                inc a
                ldh (frame),a
                ld b,STEP_DIV_WRAPS
                call wait_div_wraps
                jr .step

; Waits until LY reaches the V-blank lines (144 and up).
wait_vblank:    ldh a,(rLY)
                cp 144
                jr c,wait_vblank
                ret

; Waits until DIV has wrapped around B times.
wait_div_wraps: ldh a,(rDIV)
                ld c,a
.poll:          ldh a,(rDIV)
                cp c                ; carry: smaller than before, so it wrapped
                ld c,a
                jr nc,.poll
                dec b
                jr nz,.poll
                ret

; ---- the tile map ------------------------------------------------------------------

; Every map entry to tile 0: stripes only.
clear_map:      ld hl,TILE_MAP
                ld bc,MAP_WIDTH * MAP_HEIGHT
.next:          xor a
                ld (hl+),a
                dec bc
                ld a,b
                or c
                jr nz,.next
                ret

; Turns the dot picture at `logo` into map entries, two rows of dots per tile row.
draw_logo:      ld hl,TILE_MAP + LOGO_ROW * MAP_WIDTH + LOGO_COLUMN
                ld de,logo
                ld b,LOGO_HEIGHT / 2
.row:           ld c,LOGO_WIDTH / 2
.tile:          push bc
                ld b,0              ; the tile number, one dot at a time
                ld a,(de)           ; top left
                call shift_dot_in
                inc de
                ld a,(de)           ; top right
                call shift_dot_in
                push hl
                ld hl,LOGO_WIDTH - 1
                add hl,de
                ld a,(hl+)          ; bottom left
                call shift_dot_in
                ld a,(hl)           ; bottom right
                call shift_dot_in
                pop hl
                inc de              ; on to the next two columns
                ld a,b
                ld (hl+),a
                pop bc
                dec c
                jr nz,.tile
                ld a,e              ; skip the row of dots just used as bottoms
                add a,LOGO_WIDTH
                ld e,a
                ld a,d
                adc a,0
                ld d,a
                push de
                ld de,MAP_WIDTH - LOGO_WIDTH / 2
                add hl,de           ; the start of the next map row
                pop de
                dec b
                jr nz,.row
                ret

; B = 2 * B, plus 1 when A holds an "X".
shift_dot_in:   sub 'X'
                cp 1                ; carry only when A was "X"
                ld a,b
                rla
                ld b,a
                ret

logo:           db "X...X..XXX..XXXX..X.....XXXXX.X...X."
                db "XX.XX.X...X.X...X.X.......X...XX..X."
                db "X.X.X.XXXXX.XXXX..X.......X...X.X.X."
                db "X...X.X...X.X..X..X.......X...X..XX."
                db "X...X.X...X.X...X.XXXXX.XXXXX.X...X."
                db "...................................."

; ---- tile data ---------------------------------------------------------------------

; Rebuilds tiles 0-15 with the stripes moved on by `phase`: the low bit plane
; holds the stripes and the ink, the high one the ink, so the stripes show
; colours 0 and 1 and the letters colour 3.
build_tiles:    ldh a,(phase)
                and 7
                ld b,a
                ld a,STRIPE
                inc b
.rotate:        dec b
                jr z,.rotated
                rrca
                jr .rotate
.rotated:       ldh (stripe),a
                ld hl,TILE_DATA
                ld de,ink_masks
                xor a
                ldh (row),a
.row:           push hl
                ld c,16
.tile:          ld a,(de)           ; ink of tile 15 - c in this half
                inc de
                ld b,a
                ldh a,(stripe)
                or b
                ld (hl+),a
                ld a,b
                ld (hl+),a
                ld a,l              ; the same row of the next tile, 16 bytes on
                add a,14
                ld l,a
                ld a,h
                adc a,0
                ld h,a
                dec c
                jr nz,.tile
                pop hl
                inc hl              ; the next pixel row
                inc hl
                ldh a,(stripe)
                rrca                ; one pixel further right on every row: diagonal stripes
                ldh (stripe),a
                ldh a,(row)
                inc a
                ldh (row),a
                cp 8
                ret z
                cp 4
                jr z,.row           ; rows 4-7 go on to the bottom-half masks
                ld a,e              ; rows 0-3 all use the top-half masks
                sub 16
                ld e,a
                ld a,d
                sbc a,0
                ld d,a
                jr .row

ink_masks:      ; the top halves of tiles 0-15, then their bottom halves
                db $00, $00, $00, $00, $0F, $0F, $0F, $0F, $F0, $F0, $F0, $F0, $FF, $FF, $FF, $FF
                db $00, $0F, $F0, $FF, $00, $0F, $F0, $FF, $00, $0F, $F0, $FF, $00, $0F, $F0, $FF

; ---- palette -----------------------------------------------------------------------

; A new BGP every fourth step: colour 3, the letters, glows from darkest to light
; grey and back while the stripes keep shades 0 and 1.
set_palette:    ldh a,(frame)
                rrca
                rrca
                and 7
                ld e,a
                ld d,0
                ld hl,palettes
                add hl,de
                ld a,(hl)
                ldh (rBGP),a
                ret

palettes:       db %11_10_01_00, %11_10_01_00, %11_10_01_00, %10_10_01_00
                db %01_10_01_00, %01_10_01_00, %10_10_01_00, %11_10_01_00
