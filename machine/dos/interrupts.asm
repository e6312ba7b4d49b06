; Interrupt entry points and the one DOS call that cannot be made from C++.
;
; The C++ code is 32-bit code in a 16-bit segment (the compiler's -m16): it
; expects DS = ES = SS = the program's segment, the direction flag clear and
; the upper half of ESP zero, and its calls push 32-bit return addresses.
; An interrupt can arrive while DOS, the BIOS or a resident program runs on a
; stack of its own, so each entry below saves every register, switches to
; the program's interrupt stack (unless it already runs there), calls C++ and
; then continues to the vector it found, as the interrupt would have.
;
; The entries of the vectors DOS does not put back itself (08h, 09h, 1Bh)
; and what they read come first in the image (section .resident, right
; after the start-up jump): when another program has hooked over one of
; them and chains into it, that much of the program stays resident at its
; end, and each entry then only passes the interrupt on.

bits 16
cpu 386

section .text

extern dosTimerInterrupt          ; void dosTimerInterrupt()
extern dosKeyboardInterrupt       ; void dosKeyboardInterrupt(uint32_t scanCode)
extern dosProgramEnded            ; void dosProgramEnded()

global dosTimerEntry
global dosKeyboardEntry
global dosBreakEntry
global dosCtrlCEntry
global dosCriticalEntry
global dosTerminateEntry
global dosParentReturn
global dosOldTimer
global dosOldKeyboard
global dosOldBreak
global dosResidentEnd
global dosTimerActive
global dosKeyboardActive
global dosBreakActive
global dosExecRaw
global dosBreakCount

; Saves the interrupted state and switches to the interrupt stack. Leaves
; AX = the program's segment.
%macro enter_handler 0
        pushad
        push    ds
        push    es
        push    fs
        push    gs
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        cld
        inc     byte [nesting]
        cmp     byte [nesting], 1
        jne     %%on_our_stack
        mov     [interruptedSs], ss
        mov     [interruptedEsp], esp
        mov     ss, ax
        mov     esp, interruptStackTop
%%on_our_stack:
%endmacro

%macro leave_handler 0
        cmp     byte [nesting], 1
        jne     %%stay
        mov     ss, [interruptedSs]     ; the next instruction runs before
        mov     esp, [interruptedEsp]   ; any interrupt can
%%stay:
        dec     byte [nesting]
        pop     gs
        pop     fs
        pop     es
        pop     ds
        popad
%endmacro

section .resident progbits alloc exec write align=2

; INT 08h, 09h and 1Bh, as they stay when the program has ended: each passes
; the interrupt on unless its handler is set.
dosTimerEntry:
        cmp     byte [cs:dosTimerActive], 0
        je      .pass
        jmp     timerBody
.pass:
        jmp     far [cs:dosOldTimer]

dosKeyboardEntry:
        cmp     byte [cs:dosKeyboardActive], 0
        je      .pass
        jmp     keyboardBody
.pass:
        jmp     far [cs:dosOldKeyboard]

; INT 1Bh, Ctrl+Break: the BIOS puts key 0000h in the buffer afterwards,
; which the line editor reads as a break. DOS is never told, so it never
; ends the program on its own; the BIOS's break flag (0040:0071h bit 7) is
; cleared too, or DOS would act on it at its next look, once BREAK is
; switched on again for the command.
dosBreakEntry:
        cmp     byte [cs:dosBreakActive], 0
        je      .pass
        push    ds
        push    word 0x0040
        pop     ds
        and     byte [0x0071], 0x7F
        pop     ds
        inc     word [cs:dosBreakCount]
        iret
.pass:
        jmp     far [cs:dosOldBreak]

align 2
dosOldTimer:       dd 0
dosOldKeyboard:    dd 0
dosOldBreak:       dd 0
dosBreakCount:     dw 0
dosTimerActive:    db 0
dosKeyboardActive: db 0
dosBreakActive:    db 0
dosResidentEnd:                         ; what stays ends here

section .text

; INT 08h with its handler set: count the tick, then the BIOS's handler
; (which sends the EOI).
timerBody:
        enter_handler
        call    dword dosTimerInterrupt
        leave_handler
        jmp     far [cs:dosOldTimer]

; INT 09h: the scan code is read before the BIOS handler takes it, so the
; C++ side sees every key-down before the key reaches the buffer.
keyboardBody:
        enter_handler
        xor     eax, eax
        in      al, 0x60
        push    eax
        call    dword dosKeyboardInterrupt
        add     esp, 4
        leave_handler
        jmp     far [cs:dosOldKeyboard]

; INT 23h, Ctrl+C seen by DOS: carry on (an IRET means continue).
dosCtrlCEntry:
        iret

; INT 24h, critical error: fail the call where DOS allows it (AH bit 3),
; else ignore it where allowed (bit 5). Where neither is, DOS makes the
; Fail an Abort and ends the program itself: dosTerminateEntry then puts
; the vectors back.
dosCriticalEntry:
        test    ah, 0x08
        jnz     .fail
        test    ah, 0x20
        jz      .fail
        xor     al, al
        iret
.fail:
        mov     al, 3
        iret

; The program's terminate address (PSP:000Ah, set by dosMachineStart):
; DOS goes on here whenever it ends the program, after the exit call of
; dosTerminate and just as well when it ends the program on its own (an
; Abort of a critical error or of Ctrl+C) with every vector still hooked.
; The vectors and the BREAK setting go back, and the parent goes on where
; DOS would have sent it, with the registers and flags DOS gave it. The
; program's memory is free by now but nothing has used it yet; its own
; interrupted code and handlers are gone, so the entry starts the nesting
; count afresh and runs on the interrupt stack. Interrupts stay off until
; that stack is set: a timer interrupt in between would find the nesting
; count at one and run its handler on the parent's stack. The screen goes
; back too (the clean-up calls the BIOS), so they come on again for that.
dosTerminateEntry:
        pushfd
        cli
        mov     byte [cs:nesting], 0
        enter_handler
        sti
        call    dword dosProgramEnded
        leave_handler
        popfd
        jmp     far [cs:dosParentReturn]

; uint32_t dosExecRaw(const uint8_t* path, void* parameterBlock)
; AX=4B00h with DS:DX = path and ES:BX = the parameter block, both in the
; program's segment. Returns 0, or the DOS error code. DOS versions differ
; in which registers survive EXEC: everything is saved here, SS:ESP in the
; code segment.
dosExecRaw:
        mov     edx, [esp + 4]
        mov     ebx, [esp + 8]
        pushad
        push    ds
        push    es
        push    fs
        push    gs
        mov     [cs:execSs], ss
        mov     [cs:execEsp], esp
        mov     ax, ds
        mov     es, ax
        mov     ax, 0x4B00
        int     0x21
        cli
        mov     ss, [cs:execSs]
        mov     esp, [cs:execEsp]
        sti
        cld
        jc      .failed
        xor     ax, ax
.failed:
        movzx   eax, ax
        mov     [cs:execResult], eax
        pop     gs
        pop     fs
        pop     es
        pop     ds
        popad
        mov     eax, [cs:execResult]
        o32 ret

section .data
align 4
dosParentReturn:  dd 0                  ; PSP:000Ah as DOS set it
interruptedEsp:   dd 0
execEsp:          dd 0
execResult:       dd 0
interruptedSs:    dw 0
execSs:           dw 0
nesting:          db 0

section .bss
align 4
interruptStack:   resb 1024
interruptStackTop:

section .note.GNU-stack noalloc noexec nowrite progbits
