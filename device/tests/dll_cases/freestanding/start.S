@ The entry of the test program on a bare ARMv4 core, without a C library:
@ the kernel starts the process here with argc, argv and the environment on
@ the stack, which FreestandingStart reads.
	.syntax unified
	.arm
	.text
	.globl _start
	.type _start, %function
_start:
	mov fp, #0
	mov r0, sp
	bl FreestandingStart
1:	b 1b
	.size _start, . - _start
	.section .note.GNU-stack, "", %progbits
