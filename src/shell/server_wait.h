#pragma once
// The waits on the mail server, spoken: while a SpokenServerWaits lives, a wait that lasts
// says what it waits for, Esc cuts it (the conversation then fails as cut and the message
// stays pending), and any other key typed meanwhile hears again what is awaited.

class SpokenServerWaits {
 public:
  SpokenServerWaits();
  ~SpokenServerWaits();
  SpokenServerWaits(const SpokenServerWaits&) = delete;
  SpokenServerWaits& operator=(const SpokenServerWaits&) = delete;
};
