; FEEDER.COM's keyboard entry, in front of the BIOS's: an interrupt the
; feeder raised delivers its scripted key and ends here; any other goes on
; to the BIOS.

bits 16
cpu 386

section .text

extern feederKeyboard            ; uint32_t feederKeyboard(uint32_t portByte)
global feederKeyboardEntry
global feederOldKeyboard

feederKeyboardEntry:
        pushad
        push    ds
        push    es
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        cld
        mov     [savedSs], ss
        mov     [savedEsp], esp
        mov     ss, ax
        mov     esp, stackTop
        xor     eax, eax
        in      al, 0x60
        push    eax
        call    dword feederKeyboard
        add     esp, 4
        mov     ss, [savedSs]
        mov     esp, [savedEsp]
        test    eax, eax
        pop     es
        pop     ds
        popad
        jz      .bios
        push    ax
        mov     al, 0x20            ; end of interrupt
        out     0x20, al
        pop     ax
        iret
.bios:
        jmp     far [cs:feederOldKeyboard]

section .data
align 4
feederOldKeyboard: dd 0
savedEsp:          dd 0
savedSs:           dw 0

section .bss
align 4
stack:             resb 512
stackTop:

section .note.GNU-stack noalloc noexec nowrite progbits
