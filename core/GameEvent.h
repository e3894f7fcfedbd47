// A parameterless event: handlers subscribe and later remove themselves by the token they
// were given. Raising it calls every handler subscribed at that moment, in subscription
// order; a handler removed by an earlier one in the same raise is not called.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class GameEvent {
public:
    using Token = std::uint64_t;

    Token AddListener(std::function<void()> fn) {
        handlers_.push_back({++lastToken_, std::move(fn)});
        return lastToken_;
    }
    void RemoveListener(Token token) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (it->token == token) {
                handlers_.erase(it);
                return;
            }
    }
    void RemoveAllListeners() { handlers_.clear(); }
    std::size_t listenerCount() const { return handlers_.size(); }

    void Invoke() {
        // Handlers may subscribe or unsubscribe while we raise: walk a snapshot of tokens.
        std::vector<Token> tokens;
        tokens.reserve(handlers_.size());
        for (const auto& h : handlers_) tokens.push_back(h.token);
        for (Token t : tokens) {
            std::function<void()> fn;
            for (const auto& h : handlers_)
                if (h.token == t) fn = h.fn;
            if (fn) fn();
        }
    }

private:
    struct Handler {
        Token token;
        std::function<void()> fn;
    };
    std::vector<Handler> handlers_;
    Token lastToken_ = 0;
};
