; A stand-in DOS packer for the tests of the DOS bridge, called as the
; packer is: "PACK PACKET MESSAGES". It copies the file MESSAGES to PACKET
; (made or emptied) and ends with status 0, or with 1 when a file cannot be
; opened.
        org 100h

start:
        mov si, 81h                     ; the two names of the command tail
        mov di, packetName
        call takeWord
        mov di, messageName
        call takeWord

        mov dx, messageName
        mov ax, 3D00h
        int 21h
        jc failed
        mov [source], ax
        mov dx, packetName
        mov ah, 3Ch
        xor cx, cx
        int 21h
        jc failed
        mov [target], ax
.copy:  mov ah, 3Fh
        mov bx, [source]
        mov cx, 512
        mov dx, buffer
        int 21h
        jc failed
        or ax, ax
        jz .done
        mov cx, ax
        mov ah, 40h
        mov bx, [target]
        mov dx, buffer
        int 21h
        jc failed
        jmp .copy
.done:  mov ah, 3Eh
        mov bx, [target]
        int 21h
        mov ax, 4C00h
        int 21h

failed: mov ax, 4C01h
        int 21h

; Copies the next word of the tail at SI (blanks skipped, ended by a blank or
; CR) to DI, zero-ended.
takeWord:
.skip:  lodsb
        cmp al, ' '
        je .skip
.copy:  cmp al, 13
        je .end
        cmp al, ' '
        je .end
        stosb
        lodsb
        jmp .copy
.end:   mov byte [di], 0
        ret

source      dw 0
target      dw 0
packetName  times 80 db 0
messageName times 80 db 0
buffer      times 512 db 0
