// The triangle batch and the pass that brings blended pixels back to 5-6-5
// (batch.cpp); FlushBatch, which sends the batch, is in fixed_gl_state.h
// beside the batch itself.
//
// State: the batch's buffers and vertex arrays and the copy of the picture
// that the pass reads, all named in FixedGlState.
// What must stay true: the batch's vertex array and buffer are the ones bound
// whenever the batch is not being drawn.
#pragma once

// Makes the picture copy (width x height pixels, on texture unit 2), the
// batch's vertex array and buffer and the picture pass's, leaving the batch's
// bound and texture unit 0 active. The context owns them all.
void InitFixedBatch(int width, int height);
