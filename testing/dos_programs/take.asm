; A stand-in DOS mail program for the tests of the batch job: it takes the
; reply packet C:\WC\QWK\DEMOBBS.REP out of the QWK directory as the mail
; program does when it imports it, appending its bytes to C:\TAKEN.REP (made
; when missing), so that a test sees every packet taken, one after another.
; Without a packet it takes nothing. It ends with status 0, or with 1 when a
; file cannot be read, written or removed.
        org 100h

start:
        mov dx, packetName
        mov ax, 3D00h
        int 21h
        jc .none
        mov [source], ax
        mov dx, takenName               ; C:\TAKEN.REP for writing,
        mov ax, 3D01h                   ; or create it
        int 21h
        jnc .opened
        mov ah, 3Ch
        xor cx, cx
        mov dx, takenName
        int 21h
        jc failed
.opened:
        mov [target], ax
        mov bx, ax
        mov ax, 4202h                   ; to its end
        xor cx, cx
        xor dx, dx
        int 21h
.copy:  mov ah, 3Fh
        mov bx, [source]
        mov cx, 512
        mov dx, buffer
        int 21h
        jc failed
        or ax, ax
        jz .copied
        mov cx, ax
        mov ah, 40h
        mov bx, [target]
        mov dx, buffer
        int 21h
        jc failed
        cmp ax, cx
        jne failed
        jmp .copy
.copied:
        mov ah, 3Eh
        mov bx, [target]
        int 21h
        jc failed
        mov ah, 3Eh
        mov bx, [source]
        int 21h
        mov dx, packetName
        mov ah, 41h
        int 21h
        jc failed
.none:  mov ax, 4C00h
        int 21h

failed: mov ax, 4C01h
        int 21h

packetName db 'C:\WC\QWK\DEMOBBS.REP', 0
takenName  db 'C:\TAKEN.REP', 0
source     dw 0
target     dw 0
buffer     times 512 db 0
