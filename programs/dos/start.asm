; Start-up of a .COM program: DOS loads the file at offset 100h of one
; segment (CS = DS = ES = SS = the PSP) and jumps here. The checks run in
; 8086 code, so an older machine gets a message instead of a crash; then the
; BSS is cleared, the stack set up for 32-bit C++ code, and dosMain called.

bits 16
cpu 8086

section .startup

extern dosMain
extern __bss_start
extern __bss_end
extern __init_array_start
extern __init_array_end
global _start

; The program's segment holds code, data, BSS and the stack: the block DOS
; gave it must cover all 64 KiB of it.
PROGRAM_PARAGRAPHS equ 0x1000
STACK_TOP equ 0xFFFC

; The first bytes only jump over the interrupt entries that may have to
; stay resident (machine/dos/interrupts.asm), which the linker puts right
; after them: what stays is then the PSP, this jump and those entries.
_start:
        jmp     begin

section .begin

begin:
        cld
        mov     ah, 0x30            ; DOS version: 3.3 or later for the
        int     0x21                ; memory and EXEC calls used
        xchg    al, ah
        cmp     ax, 0x031E
        jb      .old_dos

        ; A 386: on an 8086 FLAGS bits 12-15 read as ones, on a 286 in real
        ; mode bits 12-14 cannot be set.
        pushf
        pop     bx
        mov     ax, bx
        and     ax, 0x0FFF
        push    ax
        popf
        pushf
        pop     ax
        and     ax, 0xF000
        cmp     ax, 0xF000
        je      .no_386
        mov     ax, bx
        or      ax, 0x7000
        push    ax
        popf
        pushf
        pop     ax
        push    bx
        popf
        test    ax, 0x7000
        jz      .no_386

        ; PSP:0002 is the segment just past the program's block.
        mov     ax, [0x0002]
        mov     bx, cs
        sub     ax, bx
        cmp     ax, PROGRAM_PARAGRAPHS
        jb      .no_memory

cpu 386
        cli
        mov     esp, STACK_TOP
        sti
        mov     di, __bss_start
        mov     cx, __bss_end
        sub     cx, di
        xor     al, al
        rep     stosb

        ; Constructors of globals (the core has none; kept for safety).
        mov     si, __init_array_start
.constructors:
        cmp     si, __init_array_end
        jae     .run
        push    si
        o32 call [si]
        pop     si
        add     si, 4
        jmp     .constructors
.run:
        call    dword dosMain
        mov     ah, 0x4C            ; dosMain ends the program itself; this is
        int     0x21                ; only a last resort
cpu 8086

.old_dos:
        mov     dx, msg_old_dos
        jmp     .fail
.no_386:
        mov     dx, msg_no_386
        jmp     .fail
.no_memory:
        mov     dx, msg_no_memory
.fail:
        mov     ah, 0x09
        int     0x21
        mov     ax, 0x4C01
        int     0x21

msg_old_dos:   db "TARVO needs DOS 3.3 or later.", 13, 10, "$"
msg_no_386:    db "TARVO needs a 386 or better.", 13, 10, "$"
msg_no_memory: db "Not enough memory to run TARVO.", 13, 10, "$"

section .note.GNU-stack noalloc noexec nowrite progbits
