#pragma once
// The sign-in by address (E of the configuration menu): the provider is found among the presets
// (mail/presets.h), what will happen is said in a sentence or two, the account's servers are
// filled in, and the password is taken, pasted or typed; for a provider that wants an app
// password its page opens in the browser first. A domain without a preset goes on to the
// account form. Esc at any question leaves everything as it was.

void SignIn();
