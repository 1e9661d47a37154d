#pragma once

class FakeBackend;

// The AI assistant for running the client by hand: its JSON posts (on the
// root path) are answered with a few progress lines some hundred ms apart,
// then an answer with text, sources, SQL, a chart and a small CSV file,
// worked out from the sales the dashboard counts (this year's months, or
// the year's sales by family); the
// previous-questions and clear-history commands; and answer ratings
// ("IA.PUT_QUESTION") are accepted and logged.
void installDemoAssistant(FakeBackend &backend);
