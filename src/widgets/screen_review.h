#pragma once
// Screen review: a review cursor moves freely over the 80 x 25 screen and reads characters,
// words, rows, coloured regions and larger spans, searches for text and copies the screen to the
// clipboard. The program's state is not touched; the console cursor returns where it was.

// Runs the review mode until Esc.
void ScreenReview();
