@ A program of known length: with N in r0 it executes 2 N + 4 instructions,
@ counted from _start to the exit call. Built with -nostdlib -static.
        .syntax unified
        .arm
        .text
        .global _start
_start:
        ldr     r0, =LOOPS
1:      subs    r0, r0, #1
        bne     1b
        mov     r0, #0
        mov     r7, #1          @ exit
        svc     #0
