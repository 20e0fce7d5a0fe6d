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

# Page the embedded web view of the home page starts on
set(QUENLO_WEBVIEW_START_PAGE "http://127.0.0.1:18080/blank")

# Remote error log: the throwaway cluster that scripts/services.sh starts
set(QUENLO_POSTGRES_HOST "127.0.0.1")
set(QUENLO_POSTGRES_PORT 15432)
set(QUENLO_POSTGRES_DB "quenlo_logs")
set(QUENLO_POSTGRES_USER "quenlo_log_writer")
set(QUENLO_POSTGRES_PASSWORD "localnet-only")
set(QUENLO_POSTGRES_SSL_MODE "disable")

# Root key of the Internet Computer that certificates are checked against (DER, hex). The Internet
# Computer mainnet's for now; the local gateway stand-in will bring its own.
set(QUENLO_IC_ROOT_KEY "308182301d060d2b0601040182dc7c0503010201060c2b0601040182dc7c05030201036100814c0e6ec71fab583b08bd81373c255c3c371b2e84863c98a4f1e08b74235d14fb5d9c0cd546d9685f913a0c0b2cc5341583bf4b4392e467db96d65b9bb4cb717112f8472e0d5a4d14505ffd7484b01291091c5f87b98883463f98091a0baaae")
