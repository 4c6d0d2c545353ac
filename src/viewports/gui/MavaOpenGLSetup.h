#pragma once
// The OpenGL set-up of the whole program, made before the QApplication:
// every viewport context shares textures and display lists with one
// program-wide share context (Qt::AA_ShareOpenGLContexts), and every
// context is a compatibility-profile context (fixed-function state, client
// arrays, display lists) with a 24-bit depth buffer.
void SetupOpenGLDefaults();
