# Settings for development against localnet: every address is on 127.0.0.1.
# The credentials here are the stand-in network's own; they open nothing outside this machine.
# Ports: see tools/localnet and scripts/services.sh, which use the same numbers.

set(QUENLO_ENVIRONMENT "local")

# X application credentials (localnet's consumer; it verifies signatures with the same pair)
set(QUENLO_TWITTER_CONSUMER_KEY "LocalNetConsumerKey000001")
set(QUENLO_TWITTER_CONSUMER_SECRET "LocalNetConsumerSecret0000000000000000000000000001")

# OAuth callback and delegation links
set(QUENLO_DEEP_LINK_SCHEME "quenlonetwork")
set(QUENLO_DEEP_LINK_HOST "nodeapp")

# Backend
set(QUENLO_BASE_URL "http://127.0.0.1:18080/api")
set(QUENLO_WS_URL "ws://127.0.0.1:18081")
set(QUENLO_CANISTER_ID "bkyz2-fmaaa-aaaaa-qaaaq-cai")
set(QUENLO_IC_GATEWAY_HOST "http://127.0.0.1:18084")

# X
set(QUENLO_TWITTER_API_HOST "http://127.0.0.1:18082")
set(QUENLO_TWITTER_OAUTH_WEB_HOST "http://127.0.0.1:18082")
set(QUENLO_TWITTER_WEB_HOST "http://127.0.0.1:18083")
# X's other web hosts (origins, separated by spaces) whose pages X jobs may read besides the web
# host above and its subdomains: none here.
set(QUENLO_TWITTER_JOB_HOSTS "")

# Page the embedded web view of the home page starts on
set(QUENLO_WEBVIEW_START_PAGE "http://127.0.0.1:18083/blank")

# The private addresses ("host:port", separated by spaces) that job pages and the home page's web
# view may reach: exactly localnet's X web host. Every other loopback or private address stays
# refused, as in production (where this is empty).
set(QUENLO_JOB_PRIVATE_HOSTS "127.0.0.1:18083")

# Remote error log: the throwaway cluster that scripts/services.sh starts
set(QUENLO_POSTGRES_HOST "127.0.0.1")
set(QUENLO_POSTGRES_PORT 15432)
set(QUENLO_POSTGRES_DB "quenlo_logs")
set(QUENLO_POSTGRES_USER "quenlo_log_writer")
set(QUENLO_POSTGRES_PASSWORD "localnet-only")
set(QUENLO_POSTGRES_SSL_MODE "disable")
set(QUENLO_POSTGRES_SSL_ROOT_CERT "")

# Root key that Internet Computer certificates are checked against (DER, hex): localnet's gateway
# signs with a fixed BLS key, printed by `localnet --print-root-key`.
set(QUENLO_IC_ROOT_KEY "308182301d060d2b0601040182dc7c0503010201060c2b0601040182dc7c0503020103610092bf5c26b2b00af8f37576b1345f0377ce8d5b809f2767aa1dfc09720ea2cf318ffa2addceb135108252fc035d0a4abc11d93ed53fd677587b44df93478e20fb3c3a5daa3f2d0363c80401093fe47458ba90035b435213f87852b19c5278319e")

# The application's reverse-DNS identifier (desktop entry, AppStream metadata, macOS bundle)
set(QUENLO_APP_ID "network.quenlo.QuenloNetwork")
