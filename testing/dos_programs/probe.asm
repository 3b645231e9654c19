; A stand-in DOS program for the tests of the DOS bridge. It appends one line
;   <its own DOS path> [<command tail>] @ <current drive and directory>
; to C:\CALLS.LOG, prints "<its own DOS path> [<command tail>]" on its
; standard output, and ends with the status written after a "#" in its tail
; (decimal, 0 to 255; none: 0). "#L" in the tail makes it loop for ever.
        org 100h

start:
        mov dx, logName                 ; open C:\CALLS.LOG for writing,
        mov ax, 3D01h                   ; or create it
        int 21h
        jnc .opened
        mov ah, 3Ch
        xor cx, cx
        mov dx, logName
        int 21h
        jc parseStatus
.opened:
        mov [logHandle], ax
        mov bx, ax
        mov ax, 4202h                   ; to its end
        xor cx, cx
        xor dx, dx
        int 21h

        mov bx, [logHandle]
        call writeNameAndTail
        mov dx, atText
        mov cx, atLength
        call writeBytes
        mov ah, 19h                     ; the current drive
        int 21h
        add al, 'A'
        mov [directory], al
        mov byte [directory + 1], ':'
        mov byte [directory + 2], '\'
        mov ah, 47h                     ; its current directory
        xor dl, dl
        mov si, directory + 3
        int 21h
        mov dx, directory
        call writeText
        mov dx, lineEnd
        mov cx, 2
        call writeBytes
        mov ah, 3Eh
        int 21h

        mov bx, 1                       ; the same on standard output
        call writeNameAndTail
        mov dx, lineEnd
        mov cx, 2
        call writeBytes

parseStatus:
        xor bx, bx                      ; the status after "#"
        mov si, 81h
        xor ch, ch
        mov cl, [80h]
        jcxz .done
.find:  lodsb
        cmp al, '#'
        je .digits
        loop .find
        jmp .done
.digits:
        dec cx
        jcxz .done
        lodsb
        cmp al, 'L'
        je hang
        sub al, '0'
        cmp al, 9
        ja .done
        mov ah, 0
        xchg ax, bx
        mov dx, 10
        mul dx
        add bx, ax
        jmp .digits
.done:
        mov al, bl
        mov ah, 4Ch
        int 21h

hang:   jmp hang

; Writes the program's own path (from the end of its environment), " [",
; the command tail and "]" to handle BX.
writeNameAndTail:
        push ds
        mov ds, [2Ch]
        xor si, si
.scan:  cmp word [si], 0
        je .found
        inc si
        jmp .scan
.found: add si, 4
        mov dx, si
.length:
        cmp byte [si], 0
        je .write
        inc si
        jmp .length
.write: mov cx, si
        sub cx, dx
        mov ah, 40h
        int 21h
        pop ds
        mov dx, openText
        mov cx, 2
        call writeBytes
        mov dx, 81h
        xor ch, ch
        mov cl, [80h]
        call writeBytes
        mov dx, closeText
        mov cx, 1
        call writeBytes
        ret

; Writes the zero-ended text at DX to handle BX.
writeText:
        mov si, dx
.length:
        cmp byte [si], 0
        je .write
        inc si
        jmp .length
.write: mov cx, si
        sub cx, dx
; Writes CX bytes at DX to handle BX.
writeBytes:
        mov ah, 40h
        int 21h
        ret

logName   db 'C:\CALLS.LOG', 0
atText    db ' @ '
atLength  equ $ - atText
openText  db ' ['
closeText db ']'
lineEnd   db 13, 10
logHandle dw 0
directory times 70 db 0
